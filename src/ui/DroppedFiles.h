#pragma once

#include <QString>

#include <string>
#include <vector>

class QMimeData;

// A file as the window knows it: its name as text for the label and the pane
// (U+FFFD where the name is not UTF-8), and the exact bytes of the name,
// which are what gets inspected.
struct FileName {
    QString shown;
    std::string bytes;
};

FileName NameOfChosenFile(const QString& chosen);

// The local files a drag carries, in order, named by the bytes of their
// addresses; empty unless every item is one and none is a folder, so that a
// folder, a web address or plain text is refused as a whole.
std::vector<FileName> DroppedFiles(const QMimeData* data);
