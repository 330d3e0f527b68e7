% Models run from Octave with simrun.mex: one per block, with workspace
% variables prepared in Octave and read back, compared with the project's
% simrun; then the error paths and the options.
1;
source(fullfile(fileparts(mfilename('fullpath')), 'test_files.m'));

% Runs the project's simrun in folder d; returns its stdout.
function out = runnerOutput(d, arguments)
  dirs = strsplit(getenv('VELKOR_SIM_DIRS'), ':');
  command = ['cd ' d ' && ' getenv('VELKOR_SIMRUN')];
  for i = 1:numel(dirs)
    command = [command ' -p ' dirs{i}];
  end
  [status, out] = system([command ' ' arguments ' 2>/dev/null']);
  assert(status, 0, out);
end

% Copies folder from into a fresh scratch folder.
function d = copyOf(from)
  d = scratch();
  copyfile(fullfile(from, '*'), d);
end

% The model file without its own 'load' line: the test prepares the
% variables in Octave instead.
function dropLoad(model)
  text = readText(model);
  writeText(model, regexprep(text, '(^|\n)load = [^\n]*', ''));
end

addpath(getenv('VELKOR_OCTAVE_DIR'));
warning('off', 'backtrace');  % warnings from inside functions: the text only
examples = getenv('VELKOR_EXAMPLES');
home = pwd();

%% sramsim: sram0 prepared in Octave, read back after the run.
d = scratch();
writeText(fullfile(d, 'model.toml'), [ ...
  'name = "bank"', "\n", 'steps = 8', "\n", ...
  'wires = ["drive.0 -> mem.0", "drive.1 -> mem.1", "drive.2 -> mem.2", ', ...
  '"drive.3 -> mem.3", "drive.4 -> mem.4"]', "\n", ...
  '[[block]]', "\n", 'name = "mem"', "\n", 'sfunction = "sramsim"', "\n", 'params = [0]', "\n", ...
  '[[source]]', "\n", 'name = "drive"', "\n", 'table = "drive.csv"', "\n", ...
  '[[record]]', "\n", 'csv = "trace.csv"', "\n", 'signals = ["mem.0", "mem.1"]', "\n"]);
% data, address, write enable, tag, byte enables
writeText(fullfile(d, 'drive.csv'), sprintf([ ...
  '2864434397,3,1,10,8\n', ...   % 0xAABBCCDD, lane 3 only, over 0x11223344
  '0,3,0,11,0\n', ...
  '4294967295,5,1,12,15\n', ...  % 0xFFFFFFFF, whole word
  '0,5,0,13,0\n', ...
  '0,0,0,14,0\n']));
runner = copyOf(d);
sram0 = 0:15;
sram0(4) = 287454020;  % 0x11223344 at address 3
save('-v6', fullfile(runner, 'in.mat'), 'sram0');
cd(d);
out = evalc('simrun(''model.toml'')');
cd(home);
assert(out, ["Info: SRAMSIM(0) read 16 words from memory variable sram0 in workspace\n", ...
             "Info: SRAMSIM(0) wrote 16 words to memory variable sram0 in workspace\n"]);
expected = 0:15;
expected(4) = 2854368068;  % 0xAA223344
expected(6) = 4294967295;
assert(class(sram0), 'double');
assert(sram0, expected);
assert(readText(fullfile(d, 'trace.csv')), sprintf([ ...
  'step,mem.0,mem.1\n0,0,0\n1,0,0\n2,0,0\n3,0,0\n', ...
  '4,287454020,10\n5,2854368068,11\n6,5,12\n7,4294967295,13\n']));
assert(runnerOutput(runner, '--load in.mat model.toml'), out);
assert(readText(fullfile(runner, 'trace.csv')), readText(fullfile(d, 'trace.csv')));

% 'load' and 'save': the same run on MAT files only.
sram0 = 0:15;
sram0(4) = 287454020;
save('-v6', fullfile(d, 'in.mat'), 'sram0');
clear sram0
cd(d);
out = evalc('simrun(''model.toml'', ''load'', ''in.mat'', ''save'', ''out.mat'')');
cd(home);
assert(out, ["Info: SRAMSIM(0) read 16 words from memory variable sram0 in workspace\n", ...
             "Info: SRAMSIM(0) wrote 16 words to memory variable sram0 in workspace\n"]);
saved = load(fullfile(d, 'out.mat'));
assert(saved.sram0, expected);
assert(sram0, expected);

%% busmodel32 and busmodel64: src prepared in Octave goes through the DMA
%% loop design and comes back as dst.
for width = [32 64]
  d = copyOf(fullfile(examples, sprintf('localbus%d', width)));
  runner = copyOf(d);
  dropLoad(fullfile(d, 'model.toml'));
  example = load(fullfile(d, 'dma_src.mat'));
  src = 1000 + (1:numel(example.src)) * 7;  % values of our own, same size
  save('-v6', fullfile(runner, 'dma_src.mat'), 'src');
  clear dst
  cd(d);
  out = evalc('simrun(''model.toml'')');
  cd(home);
  assert(exist('dst', 'var') == 1, 'dma_read left no dst');
  assert(class(dst), 'double');
  assert(dst, src(:)');
  assert(!isempty(strfind(out, sprintf('Accessing dst from workspace\n'))), out);
  assert(!isempty(strfind(out, sprintf(' in Status Register\n'))), out);
  assert(runnerOutput(runner, 'model.toml'), out);
  assert(readText(fullfile(runner, 'trace.csv')), readText(fullfile(d, 'trace.csv')));
  saved = load(fullfile(d, 'out.mat'));
  assert(saved.dst, dst);
end

%% boardlink on the simulated card: the published handle is a uint32.
d = copyOf(fullfile(examples, 'cosim'));
runner = copyOf(d);
setenv('VELKOR_SIM_CONFIG', 'card.toml');
clear velkor_handle0
cd(d);
out = evalc('simrun(''model.toml'')');
cd(home);
assert(exist('velkor_handle0', 'var') == 1, 'no velkor_handle0');
assert(class(velkor_handle0), 'uint32');
assert(velkor_handle0, uint32(0));
assert(runnerOutput(runner, 'model.toml'), out);
assert(readText(fullfile(runner, 'trace.csv')), readText(fullfile(d, 'trace.csv')));
saved = load(fullfile(d, 'cosim_out.mat'));
assert(class(saved.velkor_handle0), 'uint32');
unsetenv('VELKOR_SIM_CONFIG');

%% Errors: a block error becomes an Octave error after every started block
%% has terminated, and Octave goes on normally.
function writeProbeModel(path, how, step)
  writeText(path, sprintf([ ...
    'name = "probes"\nsteps = 6\n', ...
    '[[block]]\nname = "good"\nsfunction = "octave_probe"\nparams = [0, 0]\n', ...
    '[[block]]\nname = "bad"\nsfunction = "octave_probe"\nparams = [%d, %d]\n'], how, step));
end

probes = getenv('VELKOR_PROBE_DIR');
d = scratch();
model = fullfile(d, 'model.toml');
cases = {
  % how, step, callback and text, what the blocks printed
  1, 2, "mdlUpdate, step 2):\nprobe update failed", ...
    "probes/good: start\nprobes/bad: start\nprobes/good: terminate after 3 steps\nprobes/bad: terminate after 2 steps\n"
  2, 0, "mdlStart, step 0):\nprobe refuses to start", ...
    "probes/good: start\nprobes/bad: start\nprobes/good: terminate after 0 steps\nprobes/bad: terminate after 0 steps\n"
  3, 4, "mdlOutputs, step 4):\nprobe output failed", ...
    "probes/good: start\nprobes/bad: start\nprobes/good: terminate after 4 steps\nprobes/bad: terminate after 4 steps\n"
};
for i = 1:rows(cases)
  writeProbeModel(model, cases{i, 1}, cases{i, 2});
  caught = [];
  printed = evalc('try, simrun(model, ''path'', probes); catch caught, end');
  assert(!isempty(caught), 'no error');
  assert(caught.identifier, 'simrun:block');
  assert(caught.message, ["simrun: error in block 'probes/bad' (", cases{i, 3}]);
  assert(printed, cases{i, 4});
  assert(lasterr(), caught.message);
end
% The same MEX file runs again, and the rest of Octave is unharmed.
writeProbeModel(model, 0, 0);
printed = evalc('simrun(model, ''path'', {probes}, ''steps'', 5)');
assert(printed, ["probes/good: start\nprobes/bad: start\n", ...
                 "probes/good: terminate after 5 steps\nprobes/bad: terminate after 5 steps\n"]);
assert(1 + 1, 2);
try
  error('test:again', 'plain error');
catch again
  assert(again.message, 'plain error');
end

% Models that cannot run, and calls that are refused.
function id = errorOf(f, nout)
  id = '';
  try
    if nargin > 1
      [~] = f();
    else
      f();
    end
  catch e
    id = [e.identifier ' ' e.message];
  end
end

writeText(model, sprintf('[[block]]\nname = "x"\nsfunction = "nosuch"\nparams = []\n'));
e = errorOf(@() simrun(model));
assert(strncmp(e, 'simrun:model simrun: ', 21), e);
assert(!isempty(strfind(e, "cannot find S-function 'nosuch' (nosuch.mex in: ")), e);
e = errorOf(@() simrun(fullfile(d, 'missing.toml')));
assert(strncmp(e, 'simrun:model ', 13), e);
refused = {@() simrun(), @() simrun(model, 'steps', -1), @() simrun(model, 'steps', 1.5), ...
           @() simrun(model, 'steps'), @() simrun(model, 'speed', 2), @() simrun(model, 'path', 3), ...
           @() simrun(model, 'load', {'a.mat', 3}), @() simrun(model, 'save', '')};
for i = 1:numel(refused)
  e = errorOf(refused{i});
  assert(strncmp(e, 'simrun:usage simrun: ', 21), e);
end
e = errorOf(@() simrun(model), 1);
assert(e, 'simrun:usage simrun: simrun returns no values');

% A block called as a function refuses, with Octave's name prefix.
e = errorOf(@() sramsim());
assert(strncmp(e, ' sramsim: sramsim is a Simulink S-function block', 48), e);
