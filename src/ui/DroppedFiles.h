#pragma once

#include <QString>

#include <string>
#include <vector>

class QMimeData;

// A file as the window knows it: its name as text for the label and the pane
// (U+FFFD where the name is not UTF-8, U+2400 for a NUL byte), and the exact
// bytes of the name, which are what gets inspected.
struct FileName {
    QString shown;
    std::string bytes;
};

// A name by its exact bytes, as a drop or the command line hands it over.
FileName NameOfBytes(std::string bytes);

// A name as text, as the file dialog returns it (typed, pasted or picked).
FileName NameOfChosenFile(const QString& chosen);

// The local files a drag carries, in order, named by the bytes of their
// addresses; empty unless every item is one, so that a web address or plain
// text is refused as a whole. Folders are among them: inspecting one is
// refused like any other file that cannot be opened.
std::vector<FileName> DroppedFiles(const QMimeData* data);
