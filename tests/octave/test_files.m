% The Octave tests' file helpers, read in by each test with
%   source(fullfile(fileparts(mfilename('fullpath')), 'test_files.m'));
% Scratch folders go under tempname(), inside the TMPDIR that run_script.sh
% makes and removes.
1;

% A fresh scratch folder (named name inside one of its own, when given).
function d = scratch(name)
  d = tempname();
  if nargin > 0
    d = fullfile(d, name);
  end
  mkdir(d);
end

function writeText(path, text)
  fid = fopen(path, 'w');
  assert(fid >= 0, ['cannot write ' path]);
  fwrite(fid, text);
  fclose(fid);
end

function s = readText(path)
  s = readWhole(path, '*char');
end

function bytes = readBytes(path)
  bytes = readWhole(path, '*uint8');
end

% The whole file as a row of the given fread precision.
function v = readWhole(path, precision)
  fid = fopen(path, 'r');
  assert(fid >= 0, ['cannot open ' path]);
  v = fread(fid, Inf, precision)';
  fclose(fid);
end
