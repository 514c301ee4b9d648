/*
 * Creates the form and runs the application; an Exception that escapes is shown, and the exit code
 * stays 0.
 */
#include "platform/forms/WinMain.h"

#include "HelloForm.h"
#include "platform/forms/TApplication.h"

using namespace ximage3;

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        Application->Initialize();
        Application->CreateForm(HelloForm);
        Application->Run();
    } catch (const Exception& e) {
        Application->ShowException(e);
    }
    return 0;
}
