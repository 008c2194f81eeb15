/*
 * Builds the application icon from one list of shapes and saves it as PNG bitmaps and an SVG.
 * appIconDesign gives the shapes in a 256-unit square, and paintAppIcon and appIconSvg each walk
 * that list in order, so a later shape covers an earlier one. writeAppIcons paints one bitmap per
 * size, then writes the SVG, and stops at the first file it cannot write. A change in how shapes
 * are rendered has to be made in both renderers, or the bitmaps and the SVG drift apart.
 */
#include "AppIcon.h"

#include <iostream>

namespace tavo::imagegen
{
namespace
{
    // Leaves the stroke width at its default of 0, which both renderers take to mean no outline.
    IconShape flat (IconShape::Kind kind, juce::Rectangle<float> bounds, float radius, juce::Colour fill)
    {
        return { kind, bounds, radius, fill, fill };
    }

    juce::Path outline (const IconShape& shape)
    {
        juce::Path path;
        if (shape.kind == IconShape::Kind::circle)
            path.addEllipse (shape.bounds);
        else
            path.addRoundedRectangle (shape.bounds, shape.cornerRadius);
        return path;
    }

    juce::String hex (juce::Colour colour)
    {
        // The alpha is dropped here, so a translucent colour would come out opaque in the SVG. The
        // colours of the design all have alpha ff.
        return "#" + colour.toDisplayString (false).toLowerCase();
    }

    juce::String number (float value)
    {
        // The decimal point stops the first trim, so zeros of the whole part survive: 140.00
        // becomes "140." and then "140", and 0.00 becomes "0".
        return juce::String (value, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    }
} // namespace

std::vector<IconShape> appIconDesign()
{
    using Kind = IconShape::Kind;
    // Strokes are centred on a shape's edge, so half their width lies outside its bounds. The tile
    // spans 12 to 244 with a stroke of 6, which reaches 9 to 247 and stays inside the square.
    std::vector<IconShape> shapes;

    // The tile, and the converter's dark front panel on it.
    shapes.push_back ({ Kind::roundedRectangle, { 12, 12, 232, 232 }, 44,
                        juce::Colour (0xff2f7ea3), juce::Colour (0xff123a4d), juce::Colour (0xff0c2a38), 6 });
    shapes.push_back ({ Kind::roundedRectangle, { 34, 70, 188, 124 }, 14,
                        juce::Colour (0xff2c2c2c), juce::Colour (0xff161616), juce::Colour (0xff0a0a0a), 4 });

    // Four level meters: a dark slot each, lit from the bottom to a different height.
    const float meterX[] = { 54, 78, 102, 126 };
    // Y grows downwards, so a smaller top is a higher level. Each slot ends at 88 + 86 = 174, and
    // the lit part runs from its top to there: a top of 104 gives a height of 70.
    const float meterTop[] = { 104, 128, 92, 116 };
    for (int i = 0; i < 4; ++i)
    {
        shapes.push_back (flat (Kind::roundedRectangle, { meterX[i], 88, 14, 86 }, 3, juce::Colour (0xff0b0b0b)));
        shapes.push_back ({ Kind::roundedRectangle, { meterX[i], meterTop[i], 14, 174 - meterTop[i] }, 3,
                            juce::Colour (0xffe4e44a), juce::Colour (0xff22d022) });
    }

    // The volume knob with its light-blue pointer.
    shapes.push_back ({ Kind::circle, { 152, 100, 56, 56 }, 0,
                        juce::Colour (0xff6a6a6a), juce::Colour (0xff2e2e2e), juce::Colour (0xff0a0a0a), 4 });
    // Its centre is (180, 114) and the knob's is (180, 128), so the pointer stands straight above
    // the middle.
    shapes.push_back (flat (Kind::circle, { 174, 108, 12, 12 }, 0, juce::Colour (0xff92ddff)));
    return shapes;
}

juce::Image paintAppIcon (int size)
{
    // The image starts cleared, which keeps the area around the rounded tile transparent.
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // Everything below is in design units, and the transform shrinks positions, corner radii and
    // stroke widths alike. At size 48 the factor is 0.1875, so the tile's stroke of 6 becomes
    // 1.125 pixels.
    g.addTransform (juce::AffineTransform::scale ((float) size / iconDesignSize));

    for (const auto& shape : appIconDesign())
    {
        const auto path = outline (shape);
        g.setGradientFill (juce::ColourGradient (shape.fillTop, 0.0f, shape.bounds.getY(),
                                                 shape.fillBottom, 0.0f, shape.bounds.getBottom(), false));
        g.fillPath (path);

        // The stroke goes on after the fill, because its inner half overlaps the filled area.
        if (shape.strokeWidth > 0.0f)
        {
            g.setColour (shape.stroke);
            g.strokePath (path, juce::PathStrokeType (shape.strokeWidth));
        }
    }

    return image;
}

juce::String appIconSvg()
{
    const auto size = number (iconDesignSize);
    juce::String defs, body;
    juce::StringArray gradients; // "top bottom" of each gradient defined so far; its index names it

    for (const auto& shape : appIconDesign())
    {
        juce::String fill = hex (shape.fillTop);
        if (shape.fillTop != shape.fillBottom)
        {
            // Gradients run over each shape's own box, top to bottom, as the bitmaps paint them.
            const auto key = hex (shape.fillTop) + " " + hex (shape.fillBottom);
            if (! gradients.contains (key))
            {
                // The id is the array size before the key is added, which is the index the key
                // gets below. Adding the key first would shift the ids away from the references.
                defs << "    <linearGradient id=\"g" << gradients.size() << "\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
                     << "      <stop offset=\"0\" stop-color=\"" << hex (shape.fillTop) << "\"/>\n"
                     << "      <stop offset=\"1\" stop-color=\"" << hex (shape.fillBottom) << "\"/>\n"
                     << "    </linearGradient>\n";
                gradients.add (key);
            }
            fill = "url(#g" + juce::String (gradients.indexOf (key)) + ")";
        }

        const auto& b = shape.bounds;
        // The radius comes from the width alone, so a circle needs square bounds to look the same
        // here as in the bitmaps.
        if (shape.kind == IconShape::Kind::circle)
            body << "  <circle cx=\"" << number (b.getCentreX()) << "\" cy=\"" << number (b.getCentreY())
                 << "\" r=\"" << number (b.getWidth() / 2.0f) << "\"";
        else
            body << "  <rect x=\"" << number (b.getX()) << "\" y=\"" << number (b.getY())
                 << "\" width=\"" << number (b.getWidth()) << "\" height=\"" << number (b.getHeight())
                 << "\" rx=\"" << number (shape.cornerRadius) << "\"";

        body << " fill=\"" << fill << "\"";
        if (shape.strokeWidth > 0.0f)
            body << " stroke=\"" << hex (shape.stroke) << "\" stroke-width=\"" << number (shape.strokeWidth) << "\"";
        body << "/>\n";
    }

    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\""
         + size + "\" height=\"" + size + "\" viewBox=\"0 0 " + size + " " + size + "\">\n"
         + "  <defs>\n" + defs + "  </defs>\n" + body + "</svg>\n";
}

bool writeAppIcons (const juce::File& folder)
{
    // Returns false so that a caller can report the file and leave in one statement.
    auto fail = [] (const juce::File& file)
    {
        std::cerr << "cannot write " << file.getFullPathName() << "\n";
        return false;
    };

    for (auto size : iconSizes)
    {
        const auto side = juce::String (size);
        auto file = folder.getChildFile (side + "x" + side + "/apps/" + iconName + ".png");
        // A FileOutputStream opens an existing file at its end, so without this a second run would
        // append to the old PNG.
        file.deleteFile();
        if (! file.getParentDirectory().createDirectory())
            return fail (file);

        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;
        // A stream that failed to open ends the test before anything is painted. Each size is
        // painted from the shapes, not scaled from another bitmap.
        if (out.failedToOpen() || ! png.writeImageToStream (paintAppIcon (size), out))
            return fail (file);
        std::cout << file.getRelativePathFrom (folder) << "\n";
    }

    auto svg = folder.getChildFile (juce::String ("scalable/apps/") + iconName + ".svg");
    // The arguments ask for UTF-8 without a byte order mark, which matches the XML header, and for
    // plain newlines on every platform.
    if (! svg.getParentDirectory().createDirectory() || ! svg.replaceWithText (appIconSvg(), false, false, "\n"))
        return fail (svg);
    std::cout << svg.getRelativePathFrom (folder) << "\n";
    return true;
}
} // namespace tavo::imagegen
