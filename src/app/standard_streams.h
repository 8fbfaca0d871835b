#pragma once

namespace kelmar {

/// Opens each of the descriptors 0, 1 and 2 that is closed on /dev/null, so
/// that no file the run opens takes a standard stream's number and receives
/// the screen's bytes. Called first, before anything else is opened.
void OpenClosedStandardStreams();

}  // namespace kelmar
