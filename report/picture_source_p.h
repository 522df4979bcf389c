#pragma once

// What a picture object's picture comes from, shared by the copies of the
// object (TfrPictureView::Assign) until one of them changes its picture.

#include "report/model.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace omx::imaging
{
class TTQImageView;
} // namespace omx::imaging

namespace omx::report
{

struct TfrPictureView::Source {
    // The bytes the picture is saved as: read from the report's stream, or
    // written the first time it was saved. Without them the picture is
    // written from what is decoded.
    bool hasBytes = false;
    std::vector<std::uint8_t> bytes;

    // The frame a copy last fitted the picture to, and what it printed
    // there: the picture (reduced or whole) and what that is saved from
    // (null: this source itself, the picture was not changed).
    struct FrameKey {
        int width = 0;
        int height = 0;
        std::uint16_t flags = 0;
        friend bool operator==(const FrameKey&, const FrameKey&) = default;
    };
    bool hasFitted = false;
    FrameKey fittedFrame;
    std::shared_ptr<imaging::TTQImageView> fitted;
    std::shared_ptr<Source> fittedSource;

    // Copies may be printed and saved from more than one thread.
    std::mutex mutex;
};

} // namespace omx::report
