% The workspace and its MAT files in Octave's simrun: parameters leave `ans`
% alone; what simrun saves in Octave the command-line simrun loads whole and
% the other way round; broken files are refused; a save that cannot be
% written is an error and leaves the old file whole.
1;
source(fullfile(fileparts(mfilename('fullpath')), 'test_files.m'));

% The error simrun(...) raised, or [] when none.
function e = simrunError(varargin)
  e = [];
  try
    evalc('simrun(varargin{:})');
  catch e
  end
end

addpath(getenv('VELKOR_OCTAVE_DIR'));
d = scratch();
home = pwd();
cd(d);
writeText('none.toml', "steps = 1\n");
writeText('param.toml', ['steps = 1', "\n", '[[block]]', "\n", 'name = "mem"', "\n", ...
                         'sfunction = "sramsim"', "\n", 'params = [{ matlab = "2 - 2" }]', "\n"]);
sram0 = zeros(1, 4);

%% A { matlab = "..." } parameter leaves ans as it was, or absent.
ans = 42;
printed = evalc('simrun(''param.toml'')');
assert(ans, 42);
clear ans;
printed = evalc('simrun(''param.toml'')');
assert(!exist('ans', 'var'));

%% Saved by simrun in Octave (compressed), loaded whole by the command line.
a = [1 2; 3 4.5];
b = int16([-5 3 -32768 7]);
c = 'three';
clear ans;
simrun('none.toml', 'save', 'octave.mat');
assert(!exist('ans', 'var'));
[status, out] = system([getenv('VELKOR_SIMRUN') ' --load octave.mat --save cli.mat none.toml']);
assert(status, 0, out);
back = load('cli.mat');
for v = {'a', 'b', 'c', 'sram0'}
  assert(isequal(back.(v{1}), eval(v{1})) && strcmp(class(back.(v{1})), class(eval(v{1}))), v{1});
end

%% The command line's file, loaded back in Octave's simrun.
clear a b c;
simrun('none.toml', 'load', 'cli.mat');
assert(class(b), 'int16');
assert(b, int16([-5 3 -32768 7]));

%% A MATLAB -v7.3 file (HDF5, as libmatio writes it), loaded whole.
[status, out] = system([getenv('VELKOR_MAT73_WRITER') ' v73.mat']);
assert(status, 0, out);
clear m73 h73;
simrun('none.toml', 'load', 'v73.mat');
assert(m73, [1 2 3; 4 5 6]);
assert(class(h73), 'uint32');
assert(h73, uint32(4000000000));

%% A cut file is refused with the same message as on the command line.
bytes = readBytes('cli.mat');
fid = fopen('cut.mat', 'w');
fwrite(fid, bytes(1:end - 12));
fclose(fid);
e = simrunError('none.toml', 'load', 'cut.mat');
assert(!isempty(e), 'no error for a cut file');
assert(e.identifier, 'simrun:model');
prefix = 'simrun: cut.mat: variable ''sram0'': it claims ';
assert(strncmp(e.message, prefix, numel(prefix)), e.message);

%% A save over the file-size limit fails and leaves the old file whole.
writeText('out.mat', 'the old file');
writeText('big.m', ['addpath(getenv(''VELKOR_OCTAVE_DIR'')); big = rand(1, 100000); ', ...
                    'try, simrun(''none.toml'', ''save'', ''out.mat''); disp(''saved''); ', ...
                    'catch e, disp(e.message); end']);
[status, out] = system(['trap '''' XFSZ; ulimit -f 64; ' getenv('VELKOR_OCTAVE_CLI') ...
                        ' --no-history --norc --quiet big.m']);
assert(status, 0, out);
assert(out, "simrun: out.mat: cannot write the MAT file: File too large\n");
assert(char(readBytes('out.mat')), 'the old file');
assert(isempty(dir('out.mat.*')));

cd(home);
confirm_recursive_rmdir(false);
rmdir(d, 's');
disp('workspace_test: all passed');
