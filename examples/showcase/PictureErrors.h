// What the showcase says when a picture cannot be opened or saved: the file's name, and why,
// in the user's words, from the fields the class library's exceptions carry.
#pragma once

#include <string>

// The registered formats by their short names, in registration order: "BMP, PNG, GIF".
std::string RegisteredFormatNames();

// Inside a catch block, for the picture being opened from `fileName`: raises the exception being
// handled again, of the same class, its message saying which file and why:
//   "Cannot open file holiday.jpg: No such file or directory" (the cause, when known)
//   "Cannot open file holiday.heic: not a picture this program reads (BMP, PNG)"
//   "Cannot open file broken.bmp: Bitmap image is not valid (height zero)"
// An exception of another kind goes on as it is.
[[noreturn]] void RethrowOpenError(const std::string& fileName);

// The same for a picture being saved as `fileName`:
//   "Cannot save pictures/new.png: Permission denied. The existing file was kept"
[[noreturn]] void RethrowSaveError(const std::string& fileName);
