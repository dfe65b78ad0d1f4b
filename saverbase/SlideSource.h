#pragma once
#include <QImage>
#include <QSize>
#include <string>

#include "pictures/PictureReaders.h"

// Where a slide show's pictures come from: groups of pictures, one of them current. Slidemere's source
// is the user's picture list, Ostrel's the pictures of its own saver file (one group).
class TSlideSource {
public:
    virtual ~TSlideSource() = default;

    // How many groups the show may turn to.
    virtual unsigned GroupCount() const = 0;
    // The current group, -1 when none can be shown.
    virtual int CurrentGroup() const = 0;
    // Takes the next group in turn; false (and no current group) when no group can be shown.
    virtual bool NextGroup() = 0;

    // The pictures of the current group.
    virtual unsigned PictureCount() const = 0;
    // A picture of the current group at random, each once per round.
    virtual unsigned RandomPicture() = 0;
    // The picture, decoded no smaller than the target's size in both directions when that is valid, drawn at
    // the size the target shows it at where the reader can, and only the part that `part` chooses when it is
    // given (as pictures::LoadPicture takes them). A null image leaves its cell empty; a picture that cannot
    // be decoded raises std::exception, and a load that the stop flag (when given) stopped raises
    // pictures::PictureLoadStopped.
    virtual QImage LoadPicture(unsigned index, const pictures::PictureTarget& target,
                               const pictures::PicturePart& part, const pictures::LoadStopFlag* stop) = 0;
    // A picture that could not be decoded leaves the current group for the rest of the show.
    virtual void DropPicture(unsigned index) = 0;
    // The caption of a picture.
    virtual std::string Description(unsigned index) const = 0;
};
