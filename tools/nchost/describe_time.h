// nchost describe: what a time variable spans.
#pragma once

#include "com/types.h"

struct INetCDFWorkspace;
struct INetCDFWorkspaceImpl;

/// For a time variable, prints its first and last value as dates and its calendar on a line of
/// their own; prints nothing for other variables.
void DescribeTime(INetCDFWorkspace* workspace, INetCDFWorkspaceImpl* impl, BSTR variable);
