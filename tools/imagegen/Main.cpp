// Draws every image the program compiles in and saves them as PNG files into the folder given
// on the command line; with --icons, draws the application icon instead, as the hicolor theme
// folders of the package hold it. The drawing is deterministic, so running it again without
// changes reproduces the committed files byte for byte.
#include "AppIcon.h"
#include "ImageSet.h"

#include <iostream>

int main (int argc, char** argv)
{
    const bool icons = argc == 3 && juce::String (argv[1]) == "--icons";

    if (argc != 2 && ! icons)
    {
        std::cerr << "usage: tavo-imagegen <output folder>\n"
                     "       tavo-imagegen --icons <hicolor folder>\n";
        return 2;
    }

    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[argc - 1]);

    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    if (icons)
        return tavo::imagegen::writeAppIcons (folder) ? 0 : 1;

    tavo::imagegen::ImageSet images;
    tavo::imagegen::addToolbarImages (images);
    tavo::imagegen::addControlImages (images);
    tavo::imagegen::addRtaImages (images);

    for (auto& [fileName, image] : images)
    {
        auto file = folder.getChildFile (fileName);
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (out.failedToOpen() || ! png.writeImageToStream (image, out))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }

        std::cout << fileName << " " << image.getWidth() << "x" << image.getHeight() << "\n";
    }

    return 0;
}
