#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <mutex>
#include <vector>

namespace tavo::sim
{
/** What the device heard from the host, one entry per message, for end-to-end checks:
    the bytes in hex and a decoded summary ("write 27 = 6", "read 1..31", "command 2").
    A line sink (the --record file) gets each line as it is recorded. Thread-safe. */
class WireRecord
{
public:
    struct Entry
    {
        juce::String hex, summary;
        juce::String line() const { return hex + "\t" + summary; }
    };

    using LineSink = std::function<void (const juce::String& line)>;

    void setLineSink (LineSink sink);
    void add (const juce::String& hex, const juce::String& summary);

    std::vector<Entry> entries() const;
    juce::StringArray summaries() const;
    bool contains (const juce::String& summary) const;
    int count (const juce::String& summary) const;
    void clear();

private:
    mutable std::mutex mutex;
    std::vector<Entry> list;
    LineSink lineSink;
};

/** An append-only text file shared by every device of a run; each line is flushed as written. */
class RecordFile
{
public:
    explicit RecordFile (const juce::File& file);
    bool isOpen() const { return stream != nullptr && stream->openedOk(); }
    void writeLine (const juce::String& line);

private:
    std::mutex mutex;
    std::unique_ptr<juce::FileOutputStream> stream;
};
} // namespace tavo::sim
