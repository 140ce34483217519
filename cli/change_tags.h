#pragma once
// tag --set/--add and untag --remove/--all: the new tags of every file and folder named, written in
// one batch of the store so that either all of them change or none does.

#include "cli/command.h"
#include "cli/environment.h"

namespace vellumark::cli {

int ChangeTags(const Command& command, Environment& environment);

}  // namespace vellumark::cli
