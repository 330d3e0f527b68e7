function velkor_build(varargin)
%VELKOR_BUILD  Build the kit's MEX files with mex, without CMake.
%   VELKOR_BUILD builds every deliverable (shellgen, busmodel64, busmodel32,
%   sramsim, boardlink) and example design (regbank, dmaloop, sramclient)
%   with the mex command of the running host, MATLAB or GNU Octave, and puts
%   each NAME.m help file beside its MEX file. In Octave it also builds
%   simrun, the engine that runs example models. The MEX files go to
%   build/mex-matlab or build/mex-octave in the kit's folder.
%
%   VELKOR_BUILD(NAME, VALUE, ...) with the options:
%     'outdir'  the folder for the MEX files, in place of the default.
%     'velkor'  the folder of the board driver library libvelkor.so that
%               boardlink links against. By default the kit's simulated
%               driver is built into the output folder; boardlink finds it
%               there, and LD_LIBRARY_PATH can name the vendor's library in
%               its place.
%
%   What it needs: a C++17 compiler that mex uses, and the toml++ headers
%   (Debian: libtomlplusplus-dev), with which the board data files become
%   shellgen's tables and which simrun and the simulated driver read.
%
%   Example:
%     cd /path/to/kit
%     velkor_build
%     addpath(fullfile(pwd, 'build', 'mex-octave'))

  kit = fileparts(mfilename('fullpath'));
  isOctave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
  if isOctave
    host = 'octave';
  else
    host = 'matlab';
  end
  options = readOptions(varargin, fullfile(kit, 'build', ['mex-' host]));
  if ~isempty(options.velkor)
    options.velkor = absolutePath(options.velkor);
    if ~exist(fullfile(options.velkor, 'libvelkor.so'), 'file')
      error('velkor_build:velkor', 'velkor_build: %s holds no libvelkor.so', options.velkor);
    end
  end
  outdir = options.outdir;
  if ~exist(outdir, 'dir')
    [ok, message] = mkdir(outdir);
    if ~ok
      error('velkor_build:outdir', 'velkor_build: cannot make %s: %s', outdir, message);
    end
  end
  outdir = absolutePath(outdir);

  % catalogue_gen and the tables it writes live in a scratch folder, which
  % is also the current folder while mex runs.
  scratch = tempname();
  mkdir(scratch);
  here = pwd();
  cleanup = onCleanup(@() finish(here, scratch));
  cd(scratch);

  toml = tomlFlags();
  compiler = cxxCompiler(isOctave);
  catalogue = generateCatalogue(kit, scratch, compiler, toml);
  velkorDir = options.velkor;
  if isempty(velkorDir)
    buildSimulatedDriver(kit, outdir, compiler, toml);
    velkorDir = outdir;
  end

  for t = targets(kit, catalogue, velkorDir, isOctave)
    fprintf('velkor_build: %s\n', t.name);
    buildMex(t, outdir, kit, isOctave);
    copyfile(t.help, fullfile(outdir, [t.name '.m']));
  end
  fprintf('velkor_build: the MEX files are in %s\n', outdir);
end

function options = readOptions(args, defaultOutdir)
  options = struct('outdir', defaultOutdir, 'velkor', '');
  if mod(numel(args), 2) ~= 0
    error('velkor_build:usage', 'velkor_build: options come as NAME, VALUE pairs');
  end
  for i = 1:2:numel(args)
    name = args{i};
    value = args{i + 1};
    if ~ischar(name) || ~isfield(options, name)
      error('velkor_build:usage', ...
            'velkor_build: unknown option; the options are ''outdir'' and ''velkor''');
    end
    if ~ischar(value)
      error('velkor_build:usage', 'velkor_build: option ''%s'' takes a folder name', name);
    end
    options.(name) = value;
  end
end

function finish(here, scratch)
  cd(here);
  if exist(scratch, 'dir')
    rmdir(scratch, 's');
  end
end

function p = absolutePath(p)
  if p(1) ~= '/'
    p = fullfile(pwd(), p);
  end
end

% The deliverables and example designs: name, sources (kit-relative unless
% absolute), definitions, include folders, libraries, help file. The CMake
% build makes the same set (add_deliverable); a test compares the two.
function list = targets(kit, catalogue, velkorDir, isOctave)
  shellgenSources = strcat('shellgen/', {'shellgen.cpp', 'input_file.cpp', ...
      'entity_reader.cpp', 'port_selection.cpp', 'wrapper_names.cpp', 'output_file.cpp', ...
      'location_import.cpp', 'vhdl_writer.cpp', 'board_clocking.cpp', 'ucf_writer.cpp'});
  busSources = strcat('busmodel/', {'busmodel.cpp', 'host_program.cpp', 'command_scan.cpp', ...
      'bus_target.cpp'});
  list = [ ...
    target('shellgen', false, [shellgenSources {catalogue}], {}, {'shellgen'}, {}, ...
           'shellgen/shellgen.m'), ...
    target('busmodel64', true, busSources, {'BUSMODEL_WIDTH=64'}, {}, {}, ...
           'busmodel/busmodel64.m'), ...
    target('busmodel32', true, busSources, {'BUSMODEL_WIDTH=32'}, {}, {}, ...
           'busmodel/busmodel32.m'), ...
    target('sramsim', true, {'sramsim/sramsim.cpp'}, {}, {}, {}, 'sramsim/sramsim.m'), ...
    ... % boardlink needs libvelkor.so at load time: a runpath names its
    ... % folder, and LD_LIBRARY_PATH, searched first, can name another.
    target('boardlink', true, {'boardlink/boardlink.cpp'}, {}, {'host/velkor'}, ...
           {['-L' velkorDir], '-lvelkor', '-Wl,--enable-new-dtags', ['-Wl,-rpath,' velkorDir]}, ...
           'boardlink/boardlink.m'), ...
    target('regbank', true, {'examples/designs/regbank.cpp'}, {}, {}, {}, ...
           'examples/designs/regbank.m'), ...
    target('dmaloop', true, {'examples/designs/dmaloop.cpp'}, {}, {}, {}, ...
           'examples/designs/dmaloop.m'), ...
    target('sramclient', true, {'examples/designs/sramclient.cpp'}, {}, {}, {}, ...
           'examples/designs/sramclient.m')];
  if isOctave
    toml = tomlFlags();
    list(end + 1) = target('simrun', false, strcat('host/simhost/', {'engine.cpp', ...
        'model_file.cpp', 'csv_table.cpp', 'recorders.cpp', 'run_monitor.cpp', 'host_octave.cpp', ...
        'simrun_mex.cpp', 'mat_level5.cpp'}), ...
        toml.defines, {'host/simhost', 'host/simulink'}, [toml.libs {'-lz', '-ldl'}], ...
        'host/simhost/simrun.m');
  end
  for i = 1:numel(list)
    list(i).sources = kitPaths(kit, list(i).sources);
    list(i).includes = kitPaths(kit, list(i).includes);
    list(i).help = fullfile(kit, list(i).help);
  end
end

function t = target(name, sfunction, sources, defines, includes, libs, help)
  t = struct('name', name, 'sfunction', sfunction, 'sources', {sources}, ...
             'defines', {defines}, 'includes', {includes}, 'libs', {libs}, 'help', help);
end

function paths = kitPaths(kit, paths)
  for i = 1:numel(paths)
    if paths{i}(1) ~= '/'
      paths{i} = fullfile(kit, paths{i});
    end
  end
end

% One mex call. Octave's mex takes compiler flags such as -std=c++17
% directly and refuses MATLAB's CXXFLAGS=...; MATLAB's mex takes them only
% as CXXFLAGS=... and LDFLAGS=..., and brings its own mex.h, simstruc.h and
% export map.
function buildMex(t, outdir, kit, isOctave)
  defines = strcat('-D', t.defines);
  if t.sfunction
    defines{end + 1} = '-DMATLAB_MEX_FILE';
  end
  includes = strcat('-I', t.includes);
  libs = t.libs;
  if isOctave
    % The kit's simstruc.h (and its entry code) stand in for Simulink's;
    % the version script keeps mexFunction the only export.
    if t.sfunction
      includes{end + 1} = ['-I' fullfile(kit, 'host', 'simulink')];
    end
    link = [libs, {['-Wl,--version-script=' fullfile(kit, 'cmake', 'mexfunction.map')]}];
    args = [{'-std=c++17'}, defines, includes, ...
            {'-o', fullfile(outdir, [t.name '.mex'])}, t.sources, link];
  else
    compile = {'CXXFLAGS=$CXXFLAGS -std=c++17'};
    linkFlags = libs(strncmp(libs, '-Wl,', 4));
    libs = libs(~strncmp(libs, '-Wl,', 4));
    if ~isempty(linkFlags)
      compile{end + 1} = ['LDFLAGS=$LDFLAGS ' strjoin(linkFlags, ' ')];
    end
    args = [{'-R2017b'}, compile, defines, includes, ...
            {'-outdir', outdir, '-output', t.name}, t.sources, libs];
  end
  mex(args{:});
end

% The C++ compiler that the host's mex uses, for the tools built here.
function cxx = cxxCompiler(isOctave)
  if isOctave
    cxx = strtrim(mkoctfile('-p', 'CXX'));
  else
    config = mex.getCompilerConfigurations('C++', 'Selected');
    if isempty(config)
      error('velkor_build:compiler', ...
            'velkor_build: no C++ compiler is set up for mex; run mex -setup C++');
    end
    cxx = config.Details.CompilerExecutable;
  end
end

% toml++ compile and link flags: from pkg-config where it knows the
% library (Debian builds it as a shared library), else header-only.
function toml = tomlFlags()
  toml = struct('defines', {{}}, 'cflags', '', 'libs', {{}});
  [status, cflags] = system('pkg-config --cflags tomlplusplus 2>/dev/null');
  if status ~= 0
    return;
  end
  [~, libs] = system('pkg-config --libs tomlplusplus');
  toml.cflags = strtrim(cflags);
  words = strsplit(toml.cflags);
  toml.defines = regexprep(words(strncmp(words, '-D', 2)), '^-D', '');
  toml.libs = strsplit(strtrim(libs));
end

function q = shellQuote(text)
  q = ['''' strrep(text, '''', '''\''''') ''''];
end

function run(command, what)
  [status, output] = system(command);
  if status ~= 0
    error('velkor_build:tool', 'velkor_build: %s failed:\n%s', what, output);
  end
end

% shellgen's board tables: catalogue_gen turns shellgen/boards/*.toml into
% C++ source, as the CMake build does.
function file = generateCatalogue(kit, scratch, cxx, toml)
  tool = fullfile(scratch, 'catalogue_gen');
  run(sprintf('%s -std=c++17 -O1 %s -o %s %s %s', shellQuote(cxx), toml.cflags, ...
              shellQuote(tool), shellQuote(fullfile(kit, 'shellgen', 'catalogue_gen.cpp')), ...
              strjoin(toml.libs, ' ')), ...
      'building catalogue_gen (it needs the toml++ headers; Debian: libtomlplusplus-dev)');
  file = fullfile(scratch, 'board_catalogue_data.cpp');
  boards = arrayfun(@(n) shellQuote(fullfile(kit, 'shellgen', 'boards', sprintf('board%d.toml', n))), ...
                    0:6, 'UniformOutput', false);
  run(sprintf('%s %s %s', shellQuote(tool), shellQuote(file), strjoin(boards, ' ')), ...
      'generating the board catalogue');
end

% The simulated board driver libvelkor.so, exporting only the driver's
% functions, as the CMake build makes it.
function buildSimulatedDriver(kit, outdir, cxx, toml)
  dir = fullfile(kit, 'host', 'velkorsim');
  names = {'driver.cpp', 'card.cpp', 'designs.cpp', 'config.cpp', 'call_log.cpp', 'status.cpp'};
  sources = strjoin(cellfun(@(n) shellQuote(fullfile(dir, n)), names, 'UniformOutput', false), ' ');
  % nodelete: the driver's cards live as long as the process.
  run(sprintf(['%s -std=c++17 -O2 -fPIC -shared %s -I%s -I%s %s -o %s ' ...
               '-Wl,--version-script=%s -Wl,-z,nodelete %s -ldl'], ...
              shellQuote(cxx), toml.cflags, shellQuote(fullfile(kit, 'host', 'velkor')), ...
              shellQuote(dir), sources, shellQuote(fullfile(outdir, 'libvelkor.so')), ...
              shellQuote(fullfile(dir, 'velkor.map')), strjoin(toml.libs, ' ')), ...
      'building the simulated driver libvelkor.so');
  fprintf('velkor_build: libvelkor.so (the simulated driver)\n');
end
