#pragma once
// MS-NRBF, the format of .NET's BinaryFormatter: the value model, the writer and the reader.

#include "platform/serial/nrbf_reader.h"  // IWYU pragma: export
#include "platform/serial/nrbf_value.h"   // IWYU pragma: export
#include "platform/serial/nrbf_writer.h"  // IWYU pragma: export
