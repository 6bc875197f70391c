// Tests see the frame wired to the page modules as the studio window wires it, and the page's error reports going
// to the core's log through the client, as the entry page connects them.
import { configure } from '@testing-library/react';
import '../../src/modules/App/providers';
import { setErrorLog } from '../../src/boot/reporter';
import { errlogClear, errlogRead, errlogWrite } from '../../src/frame/core/errlog';

setErrorLog({ write: errlogWrite, read: errlogRead, clear: errlogClear });

// A screen loaded for the first time on a busy machine (two cores running every test file) takes more than the
// library's one second to draw; the waits wait for what they name, so a longer bound costs nothing when it comes.
configure({ asyncUtilTimeout: 4000 });
