%SIMRUN  Run a model of the Simulink stand-in in Octave.
%   SIMRUN(MODEL) runs the model file MODEL (TOML: blocks, sources, wires,
%   recorders) with the fixed-step engine: it loads the model's MAT files
%   into the base workspace, starts every block, runs the steps, terminates
%   every block and saves the base workspace to the model's save file. The
%   blocks' messages appear in the command window; the blocks exchange data
%   with Octave's own base workspace (sram0, dma_read results,
%   velkor_handle0, ...).
%
%   SIMRUN(MODEL, NAME, VALUE, ...) with the options:
%     'path'   a folder or a cell array of folders searched first for the
%              S-functions (NAME.mex); then come the model's folder, the
%              current folder and the folders of Octave's path that hold
%              MEX files.
%     'steps'  the number of steps, in place of the model's own.
%     'load'   a MAT file or a cell array of them, loaded before the
%              model's own.
%     'save'   the MAT file the base workspace is saved to after the run,
%              in place of the model's own.
%
%   Errors (try/catch sees them; the run has ended and every started block
%   has terminated):
%     simrun:block  error in block 'MODEL/BLOCK' (CALLBACK, step K):
%                   followed by the block's error text
%     simrun:model  a model that cannot be read or compiled, a missing
%                   S-function, a MAT file that cannot be read or written
%     simrun:usage  arguments that are refused
%
%   Example:
%     sram0 = zeros(1, 256);
%     simrun('model.toml', 'path', 'build/octave', 'steps', 100);
%
%   simrun is a MEX file; this file holds only its help text.
