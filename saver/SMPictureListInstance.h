#pragma once

class TSMPictureList;
class TSMRegistry;

// The program's picture list and display settings record: each made on its first call (the list empty, the
// record with the defaults) and destroyed when the program ends. The forms take them and pass them on.
TSMPictureList& GetPictureList();
TSMRegistry* GetRegistry();
