#pragma once
#include <cstdint>

#include "saverbase/SlideSource.h"
#include "stub/RandomPool.h"

class TLoader;

// The pictures of a standalone saver: the entries of its own file, one group. A picture that cannot be
// decoded leaves its cell empty and stays in the show.
class TSaverFileSource : public TSlideSource {
public:
    TSaverFileSource(const TLoader& loader, std::uint32_t seed);

    unsigned GroupCount() const override { return 1; }
    int CurrentGroup() const override { return hasGroup_ ? 0 : -1; }
    bool NextGroup() override;
    unsigned PictureCount() const override;
    unsigned RandomPicture() override { return pool_.Next(); }
    QImage LoadPicture(unsigned index, const pictures::PictureTarget& target, const pictures::PicturePart& part,
                       const pictures::LoadStopFlag* stop) override;
    void DropPicture(unsigned) override {}
    std::string Description(unsigned index) const override;

private:
    const TLoader& loader_;
    TRandomPool pool_;
    bool hasGroup_ = false;
};
