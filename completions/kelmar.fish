# fish completion for kelmar: the base name of an archive of the current directory (fish's * leaves
# hidden names out, and the program adds .sit itself), or one of its switches; nothing else.
function __kelmar_archives
    for file in *.{sit,SIT,Sit,sIt,siT,SIt,sIT,SiT}
        if test -f "$file"
            string replace -r '\.[^.]*$' '' -- "$file"
        end
    end
end
# The program joins all its words into one name, so only the first is completed.
complete -c kelmar -f
complete -c kelmar -n __fish_is_first_arg -a '(__kelmar_archives)'
complete -c kelmar -n __fish_is_first_arg -a --help -d 'usage text'
complete -c kelmar -n __fish_is_first_arg -a --version -d version
complete -c kelmar -n __fish_is_first_arg -a /H -d 'title screen, the help'
