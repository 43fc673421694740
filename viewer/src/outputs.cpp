/*
 * Wraps the steps of OutputFile so that an output is either committed whole or discarded.
 */
#include "outputs.h"

bool OpenOutput(OutputFile& out, const std::string& name, const std::vector<std::string>& inputs,
                std::string& error)
{
    return out.Open(name, inputs, &error);
}

bool FinishOutput(OutputFile& out, std::string_view bytes, std::string& error)
{
    // Commit is tried only after a full write; if either step fails, error keeps that step's
    // reason and the output is discarded.
    if (out.Write(bytes, &error) && out.Commit(&error))
        return true;
    out.Discard();
    return false;
}

bool WriteOutput(const std::string& name, const std::vector<std::string>& inputs,
                 std::string_view bytes, std::string& error)
{
    OutputFile out;
    return OpenOutput(out, name, inputs, error) && FinishOutput(out, bytes, error);
}
