/*
 * Turns the last drawn frame into a PNG, stopping before the save when no frame can be read.
 */
#include "engine/render/backend.h"

#include "engine/core/log.h"

namespace eng {

bool RenderBackend::Screenshot(const std::string& path) {
    Image img;
    if (!ReadFrame(img)) return false;
    std::string error;
    if (!SavePng(path, img, error)) {
        Log::Error("screenshot: ", error);
        return false;
    }
    return true;
}

}  // namespace eng
