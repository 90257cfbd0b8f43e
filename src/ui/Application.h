#pragma once

class QApplication;

// What every run of the window needs before the first widget exists: Qt's own
// texts in Russian, the icon, and fonts that stand in for the ones the layout
// was drawn with. The tests call it too, so they see what a user sees.
void SetUpApplication(QApplication& application);
