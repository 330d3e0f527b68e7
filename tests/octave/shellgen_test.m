% shellgen in Octave against the project's runner mexrun: messages and files
% for every board type, the error path, the remembered entity name and the
% help texts.
1;
source(fullfile(fileparts(mfilename('fullpath')), 'test_files.m'));

% A folder holding a copy of the example design.
function d = designFolder(name)
  d = scratch(name);
  copyfile(fullfile(getenv('VELKOR_EXAMPLES'), 'mydesign', '*'), d);
end

% Output of call run by mexrun in folder d; the runner shows warnings as
% "Warning: text", Octave as "warning: text".
function out = mexrunOutput(d, call)
  command = sprintf('cd %s && %s -p %s "%s" 2>&1', d, getenv('VELKOR_MEXRUN'), ...
                    getenv('VELKOR_MEX_DIR'), call);
  [status, out] = system(command);
  assert(status, 0, out);
  out = strrep(out, sprintf('\nWarning: '), sprintf('\nwarning: '));
  if strncmp(out, 'Warning: ', 9)
    out(1) = 'w';
  end
end

function out = octaveOutput(d, call)
  here = pwd();
  cd(d);
  unwind_protect
    out = evalc(call);
  unwind_protect_cleanup
    cd(here);
  end_unwind_protect
end

function sameFiles(a, b, names)
  for i = 1:numel(names)
    assert(strcmp(readText(fullfile(a, names{i})), readText(fullfile(b, names{i}))), ...
           [names{i} ' differs']);
  end
end

outputs = {'mydesign_top.vhd', 'mydesign_top.ucf', 'mydesign_top_curly.ucf'};
addpath(getenv('VELKOR_OCTAVE_DIR'));
warning('off', 'backtrace');  % warnings from inside functions: the text only

% Every board type: the same messages and byte-identical files.
for board = 0:6
  call = sprintf('shellgen(%d, ''mydesign'', 8.0)', board);
  runner = designFolder(sprintf('runner%d', board));
  octave = designFolder(sprintf('octave%d', board));
  expected = mexrunOutput(runner, call);
  got = octaveOutput(octave, call);
  assert(got, expected);
  head = sprintf('Clock period 8.00\nEntity name : mydesign\n');
  assert(strncmp(got, head, numel(head)), got);
  assert(!isempty(strfind(got, sprintf('VELKOR Wrapper Builder Completed\n'))));
  assert(!isempty(strfind(got, sprintf('SysGen VHDL is in : mydesign.vhd\n'))));
  sameFiles(runner, octave, outputs);
end

% Board type 2's external user port notice is an Octave warning.
lastwarn('');
octaveOutput(designFolder('warning'), 'shellgen(2, ''mydesign'', 8.0);');
assert(lastwarn(), 'External User port found: led');

% Board type 7: an error that try/catch sees; nothing printed or written.
d = designFolder('unsupported');
before = dir(d);
caught = '';
printed = evalc(['here = pwd(); cd(d); try, shellgen(7, ''mydesign'', 8.0); ', ...
                 'catch e, caught = e.message; end; cd(here);']);
assert(caught, 'shellgen: Unsupported board type');
assert(printed, '');
assert(numel(dir(d)), numel(before));
assert(!exist(fullfile(d, 'mydesign_top.vhd'), 'file'));
% 6.99 is board type 6.
assert(octaveOutput(designFolder('truncated'), 'shellgen(6.99, ''mydesign'', 8.0)'), ...
       mexrunOutput(designFolder('truncated6'), 'shellgen(6, ''mydesign'', 8.0)'));

% The entity name is remembered from one call to the next, also across a
% failed call, and forgotten when Octave unloads the MEX file.
clear shellgen
octaveOutput(designFolder('first'), 'shellgen(1, ''mydesign'', 5.0)');
try
  shellgen(7);
catch
end
runner = designFolder('runner-remembered');
octave = designFolder('octave-remembered');
assert(octaveOutput(octave, 'shellgen(4)'), mexrunOutput(runner, 'shellgen(4, ''mydesign'')'));
sameFiles(runner, octave, outputs);
clear shellgen
caught = '';
try
  octaveOutput(designFolder('forgotten'), 'shellgen(4)');
catch e
  caught = e.message;
end
assert(caught, 'shellgen: No entity name given, and no earlier call gave one');

% help shows the help files beside the MEX files.
for name = {'shellgen', 'sramsim'}
  text = evalc(['help ' name{1}]);
  helpFile = readText(fullfile(getenv('VELKOR_OCTAVE_DIR'), [name{1} '.m']));
  lines = strsplit(helpFile, "\n");
  first = lines{1}(2:end);  % without the comment sign
  assert(!isempty(strfind(text, first)), text);
  assert(!isempty(strfind(text, strtrim(lines{2}(2:end)))), text);
end
assert(!isempty(strfind(evalc('help shellgen'), 'Unsupported board type')));
