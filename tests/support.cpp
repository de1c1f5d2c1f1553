// Helpers the tests share.
#include "support.h"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gfx/graphics.h"

std::string scratch_dir()
{
    static std::string dir;
    if (dir.empty()) {
        std::string pattern = "/tmp/egg-test-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        dir = pattern;
    }
    return dir;
}

int files_in(const std::string& dir)
{
    int n = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
        closedir(d);
    }
    return n;
}

void open_test_screen()
{
    const std::string choice = "png:" + scratch_dir() + "/screen.png";
    setenv("GFX_SCREEN", choice.c_str(), 1);
    int driver = DETECT;
    int mode = 0;
    initgraph(&driver, &mode, "");
}

ChildResult run_in_child(const std::function<void()>& body)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) std::abort();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipe_fds[1], STDERR_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        body();
        std::fflush(nullptr);
        _exit(0);
    }
    close(pipe_fds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {code, output};
}

std::string program_path(const std::string& name)
{
    return std::string(EGG_BIN_DIR) + "/" + name;
}

ChildResult run_program(const std::string& name, const std::vector<std::string>& settings,
                        const std::function<void()>& before_exec)
{
    const std::string path = program_path(name);
    return run_in_child([&] {
        for (const std::string& s : settings) {
            if (s.rfind('-', 0) == 0) {
                unsetenv(s.c_str() + 1);
            } else {
                const auto eq = s.find('=');
                setenv(s.substr(0, eq).c_str(), s.substr(eq + 1).c_str(), 1);
            }
        }
        const int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, STDIN_FILENO);
        if (before_exec) before_exec();
        execl(path.c_str(), name.c_str(), static_cast<char*>(nullptr));
        std::perror(path.c_str());
        _exit(127);
    });
}

Picture read_png(const std::string& path)
{
    Picture picture;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return picture;
    unsigned char header[26] = {};
    const bool have_header = std::fread(header, 1, sizeof header, file) == sizeof header;
    std::fclose(file);
    if (!have_header) return picture;
    picture.bit_depth = header[24];
    picture.colour_type = header[25];

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    image.format = PNG_FORMAT_RGB;
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return picture;
    picture.width = int(image.width);
    picture.height = int(image.height);
    picture.ok = true;
    return picture;
}

std::string docs_dir()
{
    return EGG_DOCS_DIR;
}
