#include "platform/forms/WinMain.h"

#include "demo/TForm1.h"
#include "platform/forms/TApplication.h"

using namespace ximage3;

int WinMain(HINSTANCE /*hInstance*/, HINSTANCE /*hPrevInstance*/, LPSTR /*cmdLine*/,
            int /*cmdShow*/) {
    try {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    } catch (Exception& exception) {
        Application->ShowException(exception);
    }
    return 0;
}
