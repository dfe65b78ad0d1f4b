#pragma once
#include "saverbase/SlideSource.h"

class TSMGroup;
class TSMPictureList;

// The pictures of Slidemere's slide show: the groups of the user's picture list, taking turns at random.
// A picture that cannot be decoded is reported to the event log and removed from its group for the run.
class TSMSlideSource : public TSlideSource {
public:
    explicit TSMSlideSource(TSMPictureList& pictureList);

    unsigned GroupCount() const override;
    int CurrentGroup() const override { return currentGroup_; }
    bool NextGroup() override;
    unsigned PictureCount() const override;
    unsigned RandomPicture() override;
    QImage LoadPicture(unsigned index, const pictures::PictureTarget& target, const pictures::PicturePart& part,
                       const pictures::LoadStopFlag* stop) override;
    void DropPicture(unsigned index) override;
    std::string Description(unsigned index) const override;

    // The current group; null when there is none.
    TSMGroup* Group() const;

private:
    TSMPictureList& pictureList_;
    int currentGroup_ = 0;
};
