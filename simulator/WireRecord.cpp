/*
 * Keeps a mutex-guarded history of recorded messages and passes new lines on to an optional sink;
 * RecordFile is a separate writer, with its own mutex, that appends lines to a file. Queries
 * return copies or counts, so callers hold no reference into the list.
 */
#include "simulator/WireRecord.h"

namespace tavo::sim
{
void WireRecord::setLineSink (LineSink sink)
{
    const std::lock_guard<std::mutex> guard (mutex);
    lineSink = std::move (sink);
}

void WireRecord::add (const juce::String& hex, const juce::String& summary)
{
    LineSink sink;
    Entry entry { hex, summary };
    {
        const std::lock_guard<std::mutex> guard (mutex);
        list.push_back (entry);
        // The copy is called after the lock is released, so a sink may use this record itself;
        // std::mutex is not recursive.
        sink = lineSink;
    }
    if (sink)
        sink (entry.line());
}

std::vector<WireRecord::Entry> WireRecord::entries() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    return list;
}

juce::StringArray WireRecord::summaries() const
{
    const std::lock_guard<std::mutex> guard (mutex);
    juce::StringArray s;
    for (auto& e : list)
        s.add (e.summary);
    return s;
}

bool WireRecord::contains (const juce::String& summary) const
{
    return count (summary) > 0;
}

int WireRecord::count (const juce::String& summary) const
{
    const std::lock_guard<std::mutex> guard (mutex);
    // Whole summaries are compared: "write 27" does not match an entry "write 27 = 6".
    return (int) std::count_if (list.begin(), list.end(), [&] (const Entry& e) { return e.summary == summary; });
}

void WireRecord::clear()
{
    const std::lock_guard<std::mutex> guard (mutex);
    list.clear();
}

RecordFile::RecordFile (const juce::File& file)
{
    stream = std::make_unique<juce::FileOutputStream> (file); // appends to an existing file
    // A null stream marks a file that failed to open: writeLine() then does nothing.
    if (! stream->openedOk())
        stream.reset();
}

void RecordFile::writeLine (const juce::String& line)
{
    const std::lock_guard<std::mutex> guard (mutex);
    if (stream == nullptr)
        return;
    stream->writeText (line + "\n", false, false, nullptr);
    stream->flush();
}
} // namespace tavo::sim
