% velkor_build in Octave: a misspelt option and a driver folder without the
% driver are refused before anything is built; then every deliverable, example design and simrun is built into a
% fresh folder, each NAME.mex with its NAME.m beside it, and nothing else
% but the simulated driver.
1;

addpath(getenv('VELKOR_SOURCE_DIR'));
outdir = getenv('VELKOR_BUILD_OUTDIR');
if exist(outdir, 'dir')
  confirm_recursive_rmdir(false);
  rmdir(outdir, 's');
end

caught = '';
try
  velkor_build('outdri', outdir);
catch e
  caught = e.message;
end
assert(caught, "velkor_build: unknown option; the options are 'outdir' and 'velkor'");
assert(!exist(outdir, 'dir'));
% A driver folder without the driver library.
empty = tempname();
mkdir(empty);
caught = '';
try
  velkor_build('outdir', outdir, 'velkor', empty);
catch e
  caught = e.message;
end
rmdir(empty);
assert(caught, ['velkor_build: ' empty ' holds no libvelkor.so']);
assert(!exist(outdir, 'dir'));

velkor_build('outdir', outdir);

expected = sort(strsplit(getenv('VELKOR_BUILD_NAMES'), ' '));
built = dir(fullfile(outdir, '*.mex'));
built = sort(regexprep({built.name}, '\.mex$', ''));
assert(built, expected);
for i = 1:numel(expected)
  assert(exist(fullfile(outdir, [expected{i} '.m']), 'file') == 2, [expected{i} '.m is missing']);
end
files = dir(outdir);
files = {files(![files.isdir]).name};
assert(numel(files), 2 * numel(expected) + 1);
assert(any(strcmp(files, 'libvelkor.so')));
