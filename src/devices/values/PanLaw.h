#pragma once

/** The monitor mixer's pan law, both ways: a source strip's fader level and pan position become
    the two crosspoint gains of an output pair, and two gains read from the device become the
    fader and pan they show. Levels are tenths of a dB, -960 meaning off. */
namespace tavo
{
/** The two crosspoint gains of one source strip for the left and right output of a pair. */
struct PanGains
{
    int left, right;
};

/** A strip's fader level and pan position, -128 (left) .. +128 (right). */
struct FaderPan
{
    int level = -960;
    int pan = 0;
    bool off = true; // both gains off: the fader sits at its bottom and the pan knob stays put
};

/** The level a fader at tenths writes: held at +12 dB, off below -59.9 dB (the fader's bottom). */
int faderLevel (int tenths);

/** From a level and a pan position: the quieter side falls from the level to off in 0.5 dB
    steps, linearly with the pan. */
PanGains panGains (int levelTenths, int pan);

/** The inverse: the louder side is the level, the pan how far the quieter side has fallen. */
FaderPan faderPan (int leftTenths, int rightTenths);
} // namespace tavo
