#pragma once

// The picture library's failures: empty records thrown by value, so that a caller's catch names the case.

struct XSMOutOfRange {};         // an index not below its list's length
struct XSMEmptyList {};          // a random draw from an empty list
struct XSMFileNotFound {};       // no configuration file in any of its places
struct XSMInvalidConfigFile {};  // a configuration file without a "config" root
struct XSMCannotCreateFolder {}; // the configuration folder cannot be made
struct XSMCannotSaveFile {};     // the configuration file cannot be written
struct XSMNoGroups {};           // no group is on and has pictures
