#include "saver/SMSlideSource.h"

#include "piclib/SMLEventLog.h"
#include "piclib/SMLExceptions.h"
#include "piclib/SMLGroup.h"
#include "piclib/SMLPicList.h"
#include "pictures/PictureReaders.h"

TSMSlideSource::TSMSlideSource(TSMPictureList& pictureList) : pictureList_(pictureList) {}

unsigned TSMSlideSource::GroupCount() const
{
    return pictureList_.GroupCount();
}

bool TSMSlideSource::NextGroup()
{
    try {
        currentGroup_ = static_cast<int>(pictureList_.NextGroupIndex());
        return true;
    } catch (const XSMNoGroups&) {
        currentGroup_ = -1;
        return false;
    }
}

TSMGroup* TSMSlideSource::Group() const
{
    if (currentGroup_ < 0 || static_cast<unsigned>(currentGroup_) >= pictureList_.GroupCount())
        return nullptr;
    return &pictureList_.GetGroup(static_cast<unsigned>(currentGroup_));
}

unsigned TSMSlideSource::PictureCount() const
{
    const TSMGroup* group = Group();
    return group ? group->Count(ltPictures) : 0;
}

unsigned TSMSlideSource::RandomPicture()
{
    return Group()->RandomPicture();
}

QImage TSMSlideSource::LoadPicture(unsigned index, const pictures::PictureTarget& target,
                                   const pictures::PicturePart& part, const pictures::LoadStopFlag* stop)
{
    const std::string path = Group()->GetPicture(index).GetFile();
    QImage picture = pictures::LoadPicture(path, target, part, nullptr, stop);
    if (picture.isNull())
        throw pictures::PictureLoadError(path + ": cannot read: empty picture");
    return picture;
}

void TSMSlideSource::DropPicture(unsigned index)
{
    TSMGroup& group = *Group();
    ReportErrorEvent(SMEventSource, SMEventErrorReadingFile, SMEventCategoryGeneral,
                     group.GetPicture(index).GetFile().c_str());
    group.RemoveItem(index, ltPictures);
}

std::string TSMSlideSource::Description(unsigned index) const
{
    return Group()->GetPicture(index).GetDescription();
}
