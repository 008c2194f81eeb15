#pragma once

namespace tavo
{
/** The page a device page of the main window shows. The numbers are the ones the settings file
    keeps as "CurrentPage", so they never change. */
enum class Page
{
    analyser = 1,
    routing = 2,
    none = 3 // nothing shown yet: the window's state before its pane state is restored
};
} // namespace tavo
