// The host's message box service for its plug-ins.
#pragma once

// While one lives (a run plays), plug-ins' boxes are printed on standard
// error instead of stopping the run.
class PluginNoticesToStandardError {
public:
    PluginNoticesToStandardError();
    ~PluginNoticesToStandardError();
    PluginNoticesToStandardError(const PluginNoticesToStandardError&) = delete;
    PluginNoticesToStandardError& operator=(const PluginNoticesToStandardError&) = delete;

private:
    bool previous_;
};
