/*
 * Draws the menu button and the connection tiles, and appends them to the caller's image set under
 * their file names. A connection tile is layered as background, link symbol and status dot, with
 * connectionImage choosing the colours and drawLinkGlyph supplying the shape. A new kind of link
 * needs an enumerator, a case in the switch and an entry in the table of names.
 */
#include "ImageSet.h"

namespace tavo::imagegen
{
namespace
{
    // 24 x 24: a round button with three bars.
    juce::Image menuButton()
    {
        auto image = blankImage (24, 24);
        juce::Graphics g (image);

        g.setColour (palette::outline);
        g.fillEllipse (0.5f, 0.5f, 23.0f, 23.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5a5a5a), 0.0f, 2.0f, juce::Colour (0xff303030), 0.0f, 22.0f, false));
        g.fillEllipse (1.5f, 1.5f, 21.0f, 21.0f);

        g.setColour (palette::brightText);
        // Bars and gaps are both two pixels high, so the group spans y 7 to 17 and is centred on
        // 12, the middle of the button.
        for (int y : { 7, 11, 15 })
            g.fillRect (7, y, 10, 2);
        return image;
    }

    // none stands for having no link at all, and it gets a single image instead of an on and off
    // pair.
    enum class Link { none, thunderbolt, usb, dante, network };

    // Paints in whatever colour the graphics context holds, so the caller has to set it first. The
    // symbols sit left of the tile's centre, because the status dot takes the lower right corner.
    void drawLinkGlyph (juce::Graphics& g, Link link)
    {
        const juce::PathStrokeType thin (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

        switch (link)
        {
            case Link::thunderbolt:
            {
                juce::Path bolt;
                bolt.startNewSubPath (13.5f, 2.5f);
                bolt.lineTo (5.5f, 13.0f);
                bolt.lineTo (10.5f, 13.0f);
                bolt.lineTo (8.5f, 21.5f);
                bolt.lineTo (17.5f, 10.0f);
                bolt.lineTo (12.5f, 10.0f);
                bolt.lineTo (15.0f, 2.5f);
                bolt.closeSubPath();
                g.fillPath (bolt);
                break;
            }
            case Link::usb:
            {
                juce::Path trident;
                // One path holds three strokes: the stem, then a left and a right branch that
                // leave it at different heights, 15 and 13.
                trident.startNewSubPath (11.0f, 18.0f);
                trident.lineTo (11.0f, 6.0f);
                trident.startNewSubPath (11.0f, 15.0f);
                trident.lineTo (6.5f, 12.0f);
                trident.lineTo (6.5f, 9.5f);
                trident.startNewSubPath (11.0f, 13.0f);
                trident.lineTo (15.5f, 10.5f);
                trident.lineTo (15.5f, 8.5f);
                g.strokePath (trident, thin);
                juce::Path head;
                head.addTriangle (11.0f, 2.5f, 8.0f, 6.5f, 14.0f, 6.5f);
                g.fillPath (head);
                // The circle and the square cap the ends of the left and right branches, and the
                // larger circle covers the foot of the stem. Moving a branch means moving its cap
                // as well.
                g.fillEllipse (4.7f, 6.2f, 3.6f, 3.6f);
                g.fillRect (14.0f, 5.5f, 3.0f, 3.0f);
                g.fillEllipse (8.5f, 17.0f, 5.0f, 5.0f);
                break;
            }
            case Link::dante:
            {
                // Three audio network nodes joined in a ring, with a small waveform inside.
                const juce::Point<float> nodes[] = { { 11.0f, 4.0f }, { 4.5f, 15.5f }, { 16.5f, 15.5f } };
                juce::Path ring;
                ring.addTriangle (nodes[0], nodes[1], nodes[2]);
                g.strokePath (ring, thin);
                for (auto p : nodes)
                    g.fillEllipse (p.x - 2.5f, p.y - 2.5f, 5.0f, 5.0f);
                juce::Path wave;
                wave.startNewSubPath (7.5f, 11.5f);
                // The control points lie above and below the line y = 11.5, which gives one crest
                // and one trough. A quadratic curve goes half way to its control point, so they
                // reach y = 10 and y = 13.
                wave.quadraticTo (9.0f, 8.5f, 10.5f, 11.5f);
                wave.quadraticTo (12.0f, 14.5f, 13.5f, 11.5f);
                g.strokePath (wave, juce::PathStrokeType (1.2f));
                break;
            }
            case Link::network:
            {
                for (float radius : { 4.5f, 8.5f, 12.5f })
                {
                    juce::Path arc;
                    // The arcs share the centre (11, 18.5) with the dot drawn below them and open
                    // 0.75 radians, about 43 degrees, to either side of straight up. The largest
                    // one peaks at 18.5 - 12.5 = 6.
                    arc.addCentredArc (11.0f, 18.5f, radius, radius, 0.0f, -0.75f, 0.75f, true);
                    g.strokePath (arc, juce::PathStrokeType (2.0f));
                }
                g.fillEllipse (9.2f, 16.7f, 3.6f, 3.6f);
                break;
            }
            case Link::none:
            {
                // An unplugged connector.
                g.fillRoundedRectangle (6.5f, 8.5f, 9.0f, 7.0f, 1.5f);
                g.fillRect (8.0f, 4.0f, 1.5f, 4.5f);
                g.fillRect (12.5f, 4.0f, 1.5f, 4.5f);
                juce::Path cable;
                cable.startNewSubPath (11.0f, 15.5f);
                // The cable bends to the left, away from the corner the status dot covers.
                cable.quadraticTo (11.0f, 20.5f, 6.0f, 20.5f);
                g.strokePath (cable, thin);
                break;
            }
        }
    }

    // 24 x 24: a dark tile with the link's symbol and a status dot, lit when connected.
    juce::Image connectionImage (Link link, bool connected)
    {
        auto image = blankImage (24, 24);
        juce::Graphics g (image);

        g.setColour (palette::outline);
        g.fillRoundedRectangle (0.0f, 0.0f, 24.0f, 24.0f, 4.0f);
        g.setGradientFill (juce::ColourGradient (palette::darkFaceTop, 0.0f, 1.0f, palette::darkFaceBottom, 0.0f, 23.0f, false));
        g.fillRoundedRectangle (1.0f, 1.0f, 22.0f, 22.0f, 3.0f);

        g.setColour (connected ? palette::accent : palette::dimGlyph);
        drawLinkGlyph (g, link);

        // Without a link the dot stays grey whatever connected says; otherwise it is green or red.
        auto dot = link == Link::none ? palette::dimGlyph : (connected ? palette::statusGreen : palette::statusRed);
        g.setColour (palette::outline);
        // A dark disc one pixel larger than the dot separates it from the symbol. It has to be
        // painted after the symbol, since the lower right node of the ring reaches into this area.
        g.fillEllipse (16.0f, 16.0f, 7.0f, 7.0f);
        g.setColour (dot);
        g.fillEllipse (17.0f, 17.0f, 5.0f, 5.0f);
        return image;
    }
} // namespace

void addToolbarImages (ImageSet& images)
{
    images.push_back ({ "ButtonRoundMenu.png", menuButton() });
    images.push_back ({ "ConnectionOFF.png", connectionImage (Link::none, false) });

    // The first member becomes part of the file name, so changing it renames the two images made
    // from it.
    const std::pair<const char*, Link> links[] = { { "Thunderbolt", Link::thunderbolt }, { "USB", Link::usb },
                                                   { "Dante", Link::dante }, { "WiFi", Link::network } };
    for (auto& [name, link] : links)
    {
        // The String wrapper is needed because two plain character pointers cannot be added. For
        // the last entry the names are ConnectionWiFiON.png and ConnectionWiFiOFF.png.
        images.push_back ({ juce::String ("Connection") + name + "ON.png", connectionImage (link, true) });
        images.push_back ({ juce::String ("Connection") + name + "OFF.png", connectionImage (link, false) });
    }
}
} // namespace tavo::imagegen
