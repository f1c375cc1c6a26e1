// What the editor does to one effect: delete, switch, duplicate, and its
// settings read and written as text field by field, within the bounds the
// plug-in gives.
#pragma once

#include <cstdint>
#include <string>

struct SchemaField;
class TEffect;

// Shuts the instance down and takes the effect off its track.
void DeleteEffect(TEffect* effect);
// A copy right behind the effect, as long as it; null (after a message) when
// the track has no room there.
TEffect* DuplicateEffect(TEffect* effect);
// Start and end, then fitted between the neighbours.
void SetEffectRange(TEffect* effect, int32_t start, int32_t end);
// The instance initialises again before its next frame.
void MarkSettingsChanged(TEffect* effect);

// A field as text: one element, or the elements of an array joined by ", ".
// Colours are "#RRGGBB", enumerations by name, switches "on" or "off".
std::string FieldText(const uint8_t* settings, const SchemaField& field);
std::string ElementText(const uint8_t* settings, const SchemaField& field, int32_t index);
// Writes a field (all elements of an array) or one element from text.
// Numbers outside the field's bounds are clamped (said in *note); text that
// is not a value leaves the settings as they were and returns false (why,
// in *note).
bool SetFieldText(uint8_t* settings, const SchemaField& field, const std::string& text,
                  std::string* note);
bool SetElementText(uint8_t* settings, const SchemaField& field, int32_t index,
                    const std::string& text, std::string* note);
