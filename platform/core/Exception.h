// The class library's exception hierarchy. Every failure that the library or the
// program reports is an Exception; allocation failure stays std::bad_alloc.
#pragma once

#include "platform/core/Api.h"

#include <exception>
#include <string>
#include <utility>

namespace ximage3 {

class XIMAGE3_API Exception : public std::exception {
public:
    // An error whose message, for the user, is `message`; what() gives the same text.
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }

    std::string Message; // the user's message
};

// The silent exception: work stopped on purpose (a Cancel), not a fault. The application's
// exception handler shows nothing for it. Raised by Abort().
class XIMAGE3_API EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

// Stops the work under way by raising EAbort; an OnProgress handler calls it to cancel a read, a
// reduction or a save.
[[noreturn]] XIMAGE3_API void Abort();

// A file that cannot be opened: "Cannot open file %s".
// FileName is the name as passed; Cause, when known, the system's reason ("Permission denied").
class XIMAGE3_API EFOpenError : public Exception {
public:
    // The file `fileName` could not be opened, for the system's reason `cause` if known.
    explicit EFOpenError(const std::string& fileName, std::string cause = {})
        : Exception("Cannot open file " + fileName), FileName(fileName), Cause(std::move(cause)) {}

    std::string FileName; // the file's name as passed
    std::string Cause;    // the system's reason, empty when unknown
};

// A file or stream that does not hold a valid picture: "Bitmap image is not valid".
class XIMAGE3_API EInvalidGraphic : public Exception {
public:
    EInvalidGraphic() : Exception("Bitmap image is not valid") {}
    // The reason is for the developer (logs, tests); the message stays the user's one.
    explicit EInvalidGraphic(std::string reason)
        : Exception("Bitmap image is not valid"), Reason(std::move(reason)) {}
    // A fault with a message of its own, of the named file (empty when there is none).
    EInvalidGraphic(std::string message, std::string reason, std::string fileName)
        : Exception(std::move(message)), Reason(std::move(reason)), FileName(std::move(fileName)) {}

    std::string Reason;   // for the developer: what exactly is wrong
    std::string FileName; // the file's name, empty when there is none
};

// A graphic operation that cannot be done, such as "Scan line index out of range".
class XIMAGE3_API EInvalidGraphicOperation : public Exception {
public:
    using Exception::Exception;
};

// Component registration and streaming errors, such as "Invalid component registration".
class XIMAGE3_API EComponentError : public Exception {
public:
    using Exception::Exception;
};

// A form resource that cannot be read; the message says what and where.
class XIMAGE3_API EReadError : public Exception {
public:
    using Exception::Exception;
};

// Pixel memory or another resource that cannot be had.
class XIMAGE3_API EOutOfResources : public Exception {
public:
    EOutOfResources() : Exception("Not enough storage is available to process this command") {}
};

// A file that cannot be created or truncated for writing: "Cannot create file %s".
// FileName is the name as passed; Cause, when known, the system's reason ("Permission denied");
// ExistingKept says that a file of that name was there and was left as it was.
class XIMAGE3_API EFCreateError : public Exception {
public:
    // The file `fileName` could not be created, for the system's reason `cause` if known;
    // existingKept: a file of that name was there and is left as it was.
    explicit EFCreateError(const std::string& fileName, std::string cause = {},
                           bool existingKept = false)
        : Exception("Cannot create file " + fileName), FileName(fileName), Cause(std::move(cause)),
          ExistingKept(existingKept) {}

    std::string FileName;      // the file's name as passed, empty when none is known
    std::string Cause;         // the system's reason, empty when unknown
    bool ExistingKept = false; // a file of that name was there and is left as it was
};

// A write to an open file that fails (disk full, I/O error): "Stream write error".
// Of a named file when FileName is set, with the system's reason (Cause: "No space left on
// device") and whether an existing file of that name was left as it was (ExistingKept).
class XIMAGE3_API EWriteError : public Exception {
public:
    // A failed write of no named file.
    EWriteError() : Exception("Stream write error") {}
    // A failed write of the file `fileName`, for the system's reason `cause` if known;
    // existingKept: an existing file of that name is left as it was. Made as EFCreateError is.
    explicit EWriteError(const std::string& fileName, std::string cause = {},
                         bool existingKept = false)
        : Exception("Stream write error"), FileName(fileName), Cause(std::move(cause)),
          ExistingKept(existingKept) {}

    std::string FileName;      // the file's name as passed, empty when none is known
    std::string Cause;         // the system's reason, empty when unknown
    bool ExistingKept = false; // a file of that name was there and is left as it was
};

} // namespace ximage3
