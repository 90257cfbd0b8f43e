#pragma once

#include "Refusal.h"

#include <string>

class QWidget;

// What a box says: its text, and the reason shown under it as "Причина: …"
// (none when empty).
struct Notice {
    std::string message;
    std::string reason;
};

// A refusal of the core as the user reads it.
Notice NoticeOf(const mz::Refusal& refusal);

// A modal box with one OK button. Returns once dismissed.
void ShowModalMessage(QWidget* parent, const Notice& notice);

// The same box for one file of a drop of several, with a check box that
// silences the rest of the drop. True when the user ticked it.
bool ShowDropMessage(QWidget* parent, const Notice& notice);

inline constexpr char kSilenceDropText[] =
    "Не показывать для остальных файлов этого перетаскивания";

// A failure that ended an inspection past the reader (the length measurement,
// or anything unforeseen): shown the same way, with an error icon, and the
// window goes on.
void ShowErrorReport(QWidget* parent, const Notice& notice);
