/*
 * Backs the launcher interface with plain in-memory records instead of a window. Create copies the
 * form and control specs, and every later call updates those copies or the public fields that
 * tests read. Controls are looked up by a linear scan over their ids. Setters ignore unknown ids,
 * and getters return empty or false for them. Run fires OnActivate once and returns instead of
 * looping.
 */
#include "platform/ui/headless_launcher_ui.h"

#include <cstdio>

void HeadlessLauncherUi::Create(const FormSpec& formSpec, const std::vector<ControlSpec>& specs,
                                LauncherEvents* events) {
    form = formSpec;
    controls = specs;
    events_ = events;
    // Every listed control starts out visible, whatever its spec says.
    for (const ControlSpec& c : controls) {
        visible[c.id] = true;
        // Passing the initial text through SetText puts a status control's first text into
        // statusHistory, and prints it, just like later texts.
        if (c.status) SetText(c.id, c.text);
    }
}

void HeadlessLauncherUi::SetPicture(int, const Dc&) {}

// The first control with the id wins, so a later duplicate id is never reached.
ControlSpec* HeadlessLauncherUi::Find(int controlId) {
    for (ControlSpec& c : controls)
        if (c.id == controlId) return &c;
    return nullptr;
}

const ControlSpec* HeadlessLauncherUi::Find(int controlId) const {
    for (const ControlSpec& c : controls)
        if (c.id == controlId) return &c;
    return nullptr;
}

void HeadlessLauncherUi::SetText(int controlId, const std::string& text) {
    ControlSpec* c = Find(controlId);
    if (!c) return;
    c->text = text;
    // Only the status control is logged. Other controls just keep their latest text.
    if (!c->status) return;
    statusHistory.push_back(text);
    if (printStatus_) {
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }
}

std::string HeadlessLauncherUi::Text(int controlId) const {
    const ControlSpec* c = Find(controlId);
    return c ? c->text : std::string();
}

bool HeadlessLauncherUi::Checked(int controlId) const {
    const ControlSpec* c = Find(controlId);
    return c && c->checked;
}

void HeadlessLauncherUi::SetChecked(int controlId, bool checked) {
    ControlSpec* c = Find(controlId);
    if (!c) return;
    c->checked = checked;
    // No radio groups are kept, so checking one radio button clears every other radio button in
    // the form. Unchecking one leaves the rest alone.
    if (checked && c->kind == ControlKind::RadioButton) {
        for (ControlSpec& other : controls)
            if (other.kind == ControlKind::RadioButton && other.id != controlId)
                other.checked = false;
    }
}

void HeadlessLauncherUi::SetVisible(int controlId, bool isVisible) {
    visible[controlId] = isVisible;
}

Dc* HeadlessLauncherUi::Canvas(int controlId) {
    // Indexing inserts an empty slot first. For an unknown id the slot stays empty, so the next
    // call looks the control up again. A surface, once made at the spec's width and height, is
    // reused.
    auto& canvas = canvases_[controlId];
    if (!canvas) {
        const ControlSpec* c = Find(controlId);
        if (!c) return nullptr;
        canvas = std::make_unique<Surface>(c->width, c->height);
    }
    return canvas->GetDc();
}

void HeadlessLauncherUi::SetTimer(bool enabled, int intervalMs) {
    timerEnabled = enabled;
    timerInterval = intervalMs;
}

void HeadlessLauncherUi::Run() {
    // Nothing happens if Create was never called, because events_ is still null.
    if (events_) events_->OnActivate();
}

void HeadlessLauncherUi::SetOuterSize(int width, int height) {
    outerWidth = width;
    outerHeight = height;
}
