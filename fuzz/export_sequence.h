// The encoding of the export-sequence fuzzer, for the fuzzer and its seeds:
// each call is one opcode byte, Op, followed by its arguments as
// input_decoder.h encodes them.
#ifndef QXCAM_FUZZ_EXPORT_SEQUENCE_H
#define QXCAM_FUZZ_EXPORT_SEQUENCE_H

enum Op {
    kInitialize,
    kFinalize,
    kStartRecording,
    kAddKnot,
    kAddKnotAliased,
    kStopRecording,
    kSavePath,
    kLoadPath,
    kPlay,
    kStop,
    kPause,
    kGetLength,
    kSetPosition,
    kUpdate,
    kSetSpeed,
    kSetBank,
    kSetNumLoops,
    kGetPosition,
    kGetters,
    kPutRawFile,
    kPutPathFile,
    kFailAllocation,
    kLimitTransfers,
    kAddManyKnots,
    kOpCount
};

const char* const kOpNames[kOpCount] = {
    "Initialize",    "Finalize",       "StartRecording", "AddKnot",     "AddKnotAliased",
    "StopRecording", "SavePath",       "LoadPath",       "Play",        "Stop",
    "Pause",         "GetLength",      "SetPosition",    "Update",      "SetSpeed",
    "SetBank",       "SetNumLoops",    "GetPosition",    "Getters",     "PutRawFile",
    "PutPathFile",   "FailAllocation", "LimitTransfers", "AddManyKnots"};

#endif
