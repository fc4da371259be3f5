// --show's JSON Lines read back by python3's own JSON parser: each object
// as one line of its disk, name, path, size and text (repr), so that a test
// compares what a real parser took from the output.
#pragma once

#include <string>

#include "test_support.h"

namespace mirvel::test_support {

inline ProcessResult ShownJsonParsed(const std::string& jsonl_path)
{
    ProcessOptions options;
    options.arguments = {"/usr/bin/python3", "-c",
        "import json, sys\n"
        "for line in open(sys.argv[1], encoding='utf-8'):\n"
        "    o = json.loads(line)\n"
        "    print(o['disk'], o['name'], o['path'], o['size'], repr(o['text']))\n",
        jsonl_path};
    return RunProgram(options);
}

} // namespace mirvel::test_support
