#pragma once
#include <QImage>
#include <QStringList>
#include <boost/noncopyable.hpp>
#include <optional>
#include <string>
#include <vector>

#include "pictures/PictureReaders.h"
#include "saverbase/DisplayLooks.h"
#include "saverbase/SaverFileFormat.h"
#include <QSize>

class TKyvFXImageCore;

// Reads the pictures and the settings snapshot that the exporter appended to a saver file. The file is
// untrusted: every offset and size is checked against the file before it is used, and a file that does
// not hold a sound saver leaves the defaults and no pictures.
class TLoader : boost::noncopyable {
public:
    TLoader();

    // Reads the running program's own file.
    void Load();
    // Reads the given saver file; LoadPicture reads from the same file afterwards.
    void Load(const std::string& saverFile);

    int Count() const { return static_cast<int>(directory_.size()); }
    void GetNames(QStringList& strings) const;
    QString GetName(int index) const;
    QString GetDescription() const;
    QString GetCreator() const;
    const TSMExportSettings& Settings() const { return settings_; }
    // The display looks of the settings block, made once when it is read.
    const TDisplayLooks& Looks() const { return looks_; }

    // The picture of an entry, decoded by its extension, no smaller than the target's size in both
    // directions when that is valid, drawn at the size the target shows it at where the reader can, and only
    // the part that `part` chooses when it is given. A null image when the index is out of range, the file
    // cannot be read or no reader takes the extension; pictures::PictureLoadError when the reader cannot
    // decode the data.
    QImage LoadPictureImage(int index, const pictures::PictureTarget& target = {},
                            const pictures::PicturePart& part = {}, const pictures::LoadStopFlag* stop = nullptr) const;
    // Puts the entry's picture into the image's first cell, holding no more of it than the cell shows, as the
    // slide show loads a cell: decoded no larger than the cell where the image only shrinks it, else only the
    // part that can be seen. An index out of range or an unreadable file leaves the cell as it was. Raises
    // what LoadPictureImage raises.
    void LoadPicture(int index, TKyvFXImageCore& image) const;

    // The extensions the stub's readers take, with their dot, exactly as the exporter stores them.
    static bool KnownExtension(const std::string& extension);

private:
    void Clear();
    // The entry's picture; nothing when the index is out of range or the file cannot be read.
    std::optional<QImage> DecodeEntry(int index, const pictures::PictureTarget& target,
                                      const pictures::PicturePart& part,
                                      const pictures::LoadStopFlag* stop = nullptr) const;

    std::string fileName_;
    TSMExportSettings settings_;
    TDisplayLooks looks_;
    TSMExportTrailer trailer_;
    std::vector<TSMDirEntry> directory_;
};

// The snapshot a saver without appended data runs with.
TSMExportSettings DefaultExportSettings();
