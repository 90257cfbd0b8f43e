#pragma once

#include "FileLayer.h"

class QWidget;

// The core's notices as a modal box with one OK button: the message as its
// text, "Причина: " and the reason below it. Returns once dismissed.
void ShowModalMessage(QWidget* parent, const mz::Refusal& refusal);

// A failure that ended a handler: shown the same way, and the window goes on.
void ShowErrorReport(QWidget* parent, const mz::Refusal& refusal);
