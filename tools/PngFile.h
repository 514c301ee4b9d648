// A minimal PNG writer for the icons that make-demo-assets makes: 8-bit RGBA, no filter,
// deflate's stored blocks (the icons are small; a compressor would be a dependency).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes width x height pixels, four bytes each (red, green, blue, alpha), top row first.
// Returns false when the file cannot be written.
bool WritePngFile(const std::string& path, int width, int height,
                  const std::vector<std::uint8_t>& rgba);
