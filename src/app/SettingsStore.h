#pragma once

class TavoRemoteApplication;

/** Loads the persisted values into the application at start and saves them at normal exit.
    For now it only gives the defaults a first start would have; the settings file follows. */
class SettingsStore
{
public:
    explicit SettingsStore (TavoRemoteApplication& app) : application (app) {}

    void load();
    void save();

private:
    TavoRemoteApplication& application;
};
