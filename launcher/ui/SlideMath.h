#pragma once
// The arithmetic of the menu strip's slide between its two pages, free of any window: the inner panel's
// offset on each tick and when the slide ends. The main window moves its panel and arrows by these answers.

// Offset of the inner panel's left edge after move `step` (0 to kLastSlideStep) of a slide towards
// `direction` (1: back to the first page, -1: on to the second), for an outer panel `width` pixels wide.
// The motion is a cubic ease-out: fast at first, slowing to a stop on the page edge.
int SlideOffset(unsigned step, int direction, int width);

// The last move of a slide; one slide is this plus one moves, and the tick after them finishes it.
inline constexpr unsigned kLastSlideStep = 41;

// What one timer tick did.
struct SlideTick {
    bool finished = false;  // the slide ended on this tick: the arrows change state now
    bool moved = false;     // the inner panel moves to offset
    int offset = 0;
};

// The strip's state: which page is shown or being reached, and how far the slide has come.
class SlideMotion {
public:
    // Starts a slide towards `newDirection`; ignored (false) while sliding or when that page is already
    // the one shown.
    bool Start(int newDirection);
    // One tick of the slide timer. The finishing check comes before the move, so the arrows change state
    // one tick after the last move.
    SlideTick Tick(int width);

    bool Sliding() const { return sliding_; }
    int Direction() const { return direction_; }
    unsigned Step() const { return step_; }
    // Arrow states once the strip rests: the arrow towards the page already shown is disabled.
    bool LeftArrowEnabled() const { return direction_ != 1; }
    bool RightArrowEnabled() const { return direction_ == 1; }

private:
    unsigned step_ = 0;
    bool sliding_ = false;
    int direction_ = 1;  // 1: first page shown or being reached; -1: second page
};
