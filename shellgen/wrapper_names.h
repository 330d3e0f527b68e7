// What the wrapper's fixed text declares and reads, per board type: used to
// tell in advance which designs give a wrapper that cannot compile.
#ifndef SHELLGEN_WRAPPER_NAMES_H
#define SHELLGEN_WRAPPER_NAMES_H

namespace shellgen {

// True if the wrapper architecture declares a signal, component, attribute
// or label of this name (compared as VHDL does, ignoring case), given the
// bank-usage flags of the run.
bool wrapperDeclaresName(int boardType, const char* name);

// True if the wrapper's fixed statements read the board port of this name,
// so that it must be a wrapper port whether or not the design claims it.
bool wrapperReadsBoardPort(int boardType, const char* name);

}  // namespace shellgen

#endif
