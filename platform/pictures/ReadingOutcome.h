#pragma once
// How the reading of a picture ended, whichever part of the work ended it:
// the decoders (PictureDecoder), a picture file read for codes
// (platform/engines/CodePictureFile.h) or the code reader
// (platform/engines/CodeScanner.h). One list for the three, so that an
// outcome goes from one part to the next as it is; each part ends only with
// those of its own group (and the first two).

namespace tide {

enum class ReadingOutcome {
    Decoded, // the decoders gave the picture (a file read for codes goes on)
    Read,    // the code reader read the picture: the texts found, maybe none

    // The file, before it is decoded.
    CannotOpen,
    NotAFile,
    TooLarge, // more bytes than the reading takes
    CannotRead,
    Empty,
    NotAPicture,   // no PNG, JPEG or GIF the decoders take
    TooMuchMemory, // would take more than the reading's limits to decode

    // The decoders.
    Failed,      // the bytes do not decode
    TimedOut,    // past the decoders' processor time
    Cancelled,   // given up as asked
    Unavailable, // the library of the picture's kind cannot be loaded
    OutOfMemory, // the decoder's buffers could not be had

    // The code reader.
    NoReader,    // its program is not there
    CannotStart, // it does not start (or not yet again: see CodeScanner::isHeldBack)
    GivenUp,     // the reading passed a limit, or the reader broke down in it
};

// The outcome in the log's words, of a picture ("is too large").
inline const char *describe(ReadingOutcome outcome)
{
    switch (outcome) {
    case ReadingOutcome::Decoded:
        return "was decoded";
    case ReadingOutcome::Read:
        return "was read";
    case ReadingOutcome::CannotOpen:
        return "cannot be opened";
    case ReadingOutcome::NotAFile:
        return "is not a file";
    case ReadingOutcome::TooLarge:
        return "is too large";
    case ReadingOutcome::CannotRead:
        return "cannot be read";
    case ReadingOutcome::Empty:
        return "is empty";
    case ReadingOutcome::NotAPicture:
        return "is no PNG, JPEG or GIF the decoders take";
    case ReadingOutcome::TooMuchMemory:
        return "would take too much memory to decode";
    case ReadingOutcome::Failed:
        return "cannot be decoded";
    case ReadingOutcome::TimedOut:
        return "took too long to decode";
    case ReadingOutcome::Cancelled:
        return "was left as the page went";
    case ReadingOutcome::Unavailable:
        return "has no decoder: its library cannot be loaded";
    case ReadingOutcome::OutOfMemory:
        return "found no memory to decode";
    case ReadingOutcome::NoReader:
        return "cannot be read: the code reader is missing";
    case ReadingOutcome::CannotStart:
        return "cannot be read now: the code reader does not start";
    case ReadingOutcome::GivenUp:
        return "was given up: its reading passed the code reader's limits";
    }
    return "";
}

} // namespace tide
