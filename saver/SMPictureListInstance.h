#pragma once

class TSMPictureList;

// The program's picture list: made empty on the first call, destroyed when the program ends.
TSMPictureList& GetPictureList();
