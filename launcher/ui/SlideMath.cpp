// The menu strip's ease-out slide. The eased fraction is taken in single precision and the result
// truncated toward zero, which gives the exact pixel offsets of the strip's motion.
#include "launcher/ui/SlideMath.h"

namespace {

// The slide runs 10 pixels past the page width so its first move is already visible.
constexpr double kLead = 10.0;

}  // namespace

int SlideOffset(unsigned step, int direction, int width) {
    const float k = 1.0f / static_cast<float>(kLastSlideStep);
    const float a = 1.0f - static_cast<float>(step) * k;
    const float eased = (1.0f - a * a * a) * static_cast<float>(width);
    const int e = static_cast<int>(static_cast<double>(eased) + kLead);
    return direction == -1 ? -e : e - width - static_cast<int>(kLead);
}

bool SlideMotion::Start(int newDirection) {
    if (sliding_ || direction_ == newDirection) return false;
    direction_ = newDirection;
    sliding_ = true;
    return true;
}

SlideTick SlideMotion::Tick(int width) {
    SlideTick tick;
    if (step_ > kLastSlideStep) {
        sliding_ = false;
        step_ = 0;
        tick.finished = true;
    }
    if (sliding_) {
        tick.moved = true;
        tick.offset = SlideOffset(step_, direction_, width);
        ++step_;
    }
    return tick;
}
