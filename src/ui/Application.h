#pragma once

class QApplication;
class QWidget;
#include <string>

// What every run of the window needs before the first widget exists: Qt's own
// texts in Russian, the icon, and fonts that stand in for the ones the layout
// was drawn with. The tests call it too, so they see what a user sees.
void SetUpApplication(QApplication& application);

// The core's notices as a modal box with one OK button; returns once the
// user has dismissed it.
void ShowModalMessage(QWidget* parent, const std::string& text);

// A failure that ended a handler: shown, and the window goes on.
void ShowErrorReport(QWidget* parent, const std::string& text);
