/*
 * Encodes a text into dark and light modules in setText() and paints them in paint(), with size 0
 * as the shared sign that there is nothing to draw.
 */
#include "ui/dialogs/QrCodeView.h"

#include <qrencode.h>

void QrCodeView::setText (const juce::String& newText)
{
    text = newText;
    // Cleared before encoding, so an empty text or a failed encode leaves no old code behind.
    size = 0;
    modules.clear();
    if (text.isNotEmpty())
        if (auto* code = QRcode_encodeString8bit (text.toRawUTF8(), 0, QR_ECLEVEL_M))
        {
            size = code->width;
            modules.resize ((size_t) (size * size));
            for (size_t i = 0; i < modules.size(); ++i)
                modules[i] = (code->data[i] & 1) != 0; // the low bit: a dark module
            QRcode_free (code);
        }
    setTitle (text.isEmpty() ? juce::String() : "QR code of " + text);
    repaint();
}

void QrCodeView::paint (juce::Graphics& g)
{
    if (size == 0)
        return;
    const int side = size + 2 * quietModules;
    // Whole pixels per module keep the modules equal: 21 modules in 180 pixels give side 29, scale
    // 6 and origin 3.
    const int scale = juce::jmax (1, juce::jmin (getWidth(), getHeight()) / side);
    const int origin = (juce::jmin (getWidth(), getHeight()) - side * scale) / 2;
    g.setColour (juce::Colours::white);
    g.fillRect (origin, origin, side * scale, side * scale);
    g.setColour (juce::Colours::black);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (isDark (x, y))
                g.fillRect (origin + (x + quietModules) * scale, origin + (y + quietModules) * scale, scale, scale);
}
